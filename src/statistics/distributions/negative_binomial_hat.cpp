/*
 * Builds the set-up of the rejection hat and judges batches of uniform pairs against it. Heights
 * are masses relative to that at the mode, so the rectangle has height 1. The build turns five
 * areas into cumulative ranges of u; judging splits a batch by those ranges, rewrites each pair in
 * place as a point (x, height), and accepts trunc(x) if the height lies under the mass there. The
 * set-up must be built before a batch is judged, and both sides must take the regions in the same
 * order.
 */
#include "statistics/distributions/negative_binomial_hat.hpp"

namespace qox::rng {
namespace {

// The largest float below 2^31.
constexpr double kLargestVariate = 0x1p31 - 0x1p7;

// f(k) / f(M) for any k.
class RelativeMass {
 public:
  RelativeMass(const NegativeBinomial& f, double mode) : f_(f), mode_(mode) {
    // The growth ratios inverted or applied one step at a time: f(k - 1) = f(k) k / growth_to(k)
    // going down, f(k + 1) = f(k) growth_to(k + 1) / (k + 1) going up.
    near_mode.fill(
        mode, [&](double mass, double k) { return (mass * k) / f.growth_to(k); },
        [&](double mass, double k) { return (f.growth_to(k + 1) * mass) / (k + 1); });
  }

  double operator()(double k) const {
    if (near_mode.reaches(k - mode_)) return near_mode.at(static_cast<int>(k - mode_));
    // The unknown constant in ln_mass cancels in the difference.
    return kAccurateMath<double>.exp(f_.ln_mass(k) - f_.ln_mass(mode_));
  }

  MassRatios<double, 64> near_mode;

 private:
  NegativeBinomial f_;
  double mode_;
};

// The trapezoid and the tail on one side of the mode, in double.
struct Flank {
  HatOutline::Side side;
  double inner_height;  // the mass at the inflection
  double outer_height;  // of the trapezoid, where the tail starts
  // Tail height at its start, and the logarithm of its ratio per unit of x: negative on the right,
  // positive on the left.
  double tail_height, ln_tail_base;

  // The height falls linearly from inner + outer at the inner edge to outer at the tail start.
  double trapezoid_area() const { return magnitude(side.reach) * (0.5 * inner_height + outer_height); }
  double tail_area() const { return tail_height / magnitude(ln_tail_base); }

  template <class T>
  typename HatSetup<T>::Trapezoid trapezoid(double u_start, double u_end) const {
    // With y the height over inner_height, y squared is linear in u, from ratio^2 to (ratio +
    // 1)^2. For heights 0.6 and 0.15, ratio is 0.25 and y runs from 0.25 to 1.25; x = origin -
    // reach y then runs from tail_start back to tail_start - reach. The signed reach makes this
    // hold on both sides.
    const double ratio = outer_height / inner_height;
    const double area_slope = (2 * ratio + 1) / (u_end - u_start), chord_slope = inner_height / -side.reach;
    return {{T(area_slope), T(ratio * ratio - area_slope * u_start)},
            T(ratio * side.reach + side.tail_start),
            T(side.reach),
            T(inner_height),
            {T(chord_slope), T(-side.tail_start * chord_slope)}};
  }

  template <class T>
  typename HatSetup<T>::Tail tail(double u_start, double u_end) const {
    return {T(1 / ln_tail_base), T(side.tail_start), T(tail_height / (u_end - u_start))};
  }
};

// The tail is the geometric sequence through the two masses next to its start.
Flank flank(HatOutline::Side side, double inner_height, double outer_height, double mass, double base,
            double exponent) {
  double power;
  kAccurateMath<double>.pow(1, &base, &exponent, &power);
  return {side, inner_height, outer_height, mass * power, scalar::ln(base)};
}

Flank right_flank(const NegativeBinomial& f, const RelativeMass& mass_at, HatOutline::Side side) {
  // Since x stands for trunc(x), the right tail must cover the mass up to one unit to its left,
  // hence the 1 taken off the exponent. With tail_start = 130.3, k is 130 and the exponent -0.7;
  // the base is below 1, so the tail starts above f(130).
  const double k = truncated(side.tail_start), mass = mass_at(k);
  return flank(side, mass_at(side.inflection), (k * mass) / f.growth_to(k), mass, f.growth_from(k) / (k + 1),
               (side.tail_start - 1) - k);
}

Flank left_flank(const NegativeBinomial& f, const RelativeMass& mass_at, HatOutline::Side side) {
  // Here trunc(x) lies farther from the mode than x, so no shift is needed. With tail_start =
  // 70.3, k is 70 and the exponent 0.3; the base f(k) / f(k - 1) exceeds 1, so the tail starts
  // above f(70).
  const double k = truncated(side.tail_start), mass = mass_at(k);
  return flank(side, mass_at(side.inflection), (mass * f.growth_from(k)) / (k + 1), mass, f.growth_to(k) / k,
               side.tail_start - k);
}

}  // namespace

template <class T>
void HatSetup<T>::build(const NegativeBinomial& f, const HatOutline& outline) {
  const RelativeMass mass_at(f, outline.mode);
  mode = T(outline.mode);
  ln_mass_at_mode = T(f.ln_mass(outline.mode));
  std::ranges::copy(mass_at.near_mode.below, ratios.below);
  std::ranges::copy(mass_at.near_mode.above, ratios.above);

  const Flank right = right_flank(f, mass_at, outline.right), left = left_flank(f, mass_at, outline.left);
  const double start = left.side.inflection + 1, width = right.side.inflection - start;
  double shares[] = {width, right.trapezoid_area(), left.trapezoid_area(), right.tail_area(),
                     left.tail_area()};
  // Areas 40, 10, 8, 4, 3 become 40, 50, 58, 62, 65, and then fractions of 65. The rectangle has
  // height 1, so its width over its share gives back the total area, 65.
  for (int i = 1; i < 5; ++i) shares[i] += shares[i - 1];
  scale(5, shares, 1 / shares[4]);
  std::ranges::copy(shares, ends);
  total_area = T(width / shares[0]);
  rectangle_start = T(start);

  // On the left a candidate x stands for the mass at its integer part, so the chord is moved up by one.
  const auto chord = [&](const Flank& flank, double apex) {
    // Through the mass at the inflection and the 1 at the mode.
    const double slope = (1 - flank.inner_height) / (outline.mode - flank.side.inflection);
    return Line{T(slope), T(1 - slope * apex)};
  };
  right_chord = chord(right, outline.mode);
  left_chord = chord(left, outline.mode + 1);
  right_trapezoid = right.trapezoid<T>(shares[0], shares[1]);
  left_trapezoid = left.trapezoid<T>(shares[1], shares[2]);
  right_tail = right.tail<T>(shares[2], shares[3]);
  left_tail = left.tail<T>(shares[3], shares[4]);
}

template <class T>
void HatMethod<T>::judge(const Pairs<T>& batch, T* candidates) const {
  const T* ends = setup_.ends;
  // Pairs that a region drops are never written again, so they must start as rejected.
  std::fill_n(candidates, batch.count, kRejected<T>);
  // The infinite outer bounds keep a u of 0 in the rectangle, and a u above a last end rounded
  // below 1 in the left tail.
  judge_rectangle(batch.between(-kInfinity<T>, ends[0]), candidates);
  judge_trapezoid(batch.between(ends[0], ends[1]), setup_.right_trapezoid, candidates);
  judge_trapezoid(batch.between(ends[1], ends[2]), setup_.left_trapezoid, candidates);
  judge_tail(batch.between(ends[2], ends[3]), setup_.right_tail, ends[2], candidates);
  judge_tail(batch.between(ends[3], kInfinity<T>), setup_.left_tail, ends[3], candidates);
  // Keeps variates within int32_t; kRejected is smaller and passes unchanged.
  update(batch.count, candidates, [](auto k) { return min(splat(T{kLargestVariate}), k); });
}

template <class T>
void HatMethod<T>::judge_rectangle(Pairs<T> pairs, T* candidates) const {
  // The rectangle's height is 1, so v already is the point's height.
  update(pairs.count, pairs.u,
         [area = setup_.total_area, start = setup_.rectangle_start](auto u) { return u * area + start; });
  // Between mode and mode + 1 the variate is the mode, with mass 1, and neither chord exceeds 1,
  // so the switch may fall anywhere in that unit.
  const auto chords = [apex = setup_.mode + T{0.5}, right = setup_.right_chord, left = setup_.left_chord](
                          auto x) { return select(x > apex, right.at(x), left.at(x)); };
  squeeze_and_test(pairs, chords, candidates);
}

template <class T>
void HatMethod<T>::judge_trapezoid(Pairs<T> pairs, typename HatSetup<T>::Trapezoid trapezoid,
                                   T* candidates) const {
  update(pairs.count, pairs.u, [=](auto u) { return trapezoid.area.at(u); });
  kHatMath<T>.sqrt(pairs.count, pairs.u, pairs.u);
  // Needs y, so it must come before u is overwritten with x.
  update(pairs.count, pairs.v, {pairs.u}, [=](auto v, auto y) { return (v * y) * trapezoid.height; });
  update(pairs.count, pairs.u, [=](auto y) { return trapezoid.origin - trapezoid.reach * y; });
  squeeze_and_test(
      pairs, [=](auto x) { return trapezoid.chord.at(x); }, candidates);
}

template <class T>
void HatMethod<T>::judge_tail(Pairs<T> pairs, typename HatSetup<T>::Tail tail, T range_start,
                              T* candidates) const {
  T ln_vs[kLargestBatch];
  // Taken first, because v is overwritten with the height below.
  kHatMath<T>.ln(pairs.count, pairs.v, ln_vs);
  drop_zeros(pairs.count, pairs.v, ln_vs);
  // The hat at x is tail_height * v, and u's position within its range serves as the second
  // uniform number. This reads u before the next step replaces it.
  update(pairs.count, pairs.v, {pairs.u},
         [=](auto v, auto u) { return (v * tail.height_per_u) * (u - range_start); });
  tabulate(pairs.count, pairs.u, {ln_vs}, [=](auto ln_v) { return ln_v * tail.stretch + tail.start; });
  // Drops points left of 0, and the NaN that drop_zeros leaves for a v of 0.
  test(pairs.where([](auto x, auto) { return x >= 0; }), candidates);
}

// Accepts every point for the moment, and then tests those above the chord.
template <class T>
void HatMethod<T>::squeeze_and_test(const Pairs<T>& points, auto chord, T* candidates) const {
  points.settle(candidates, [](T, T) { return true; });
  // Overwrites the provisional verdicts, so it must follow the settling.
  test(points.where([=](auto x, auto height) { return height > chord(x); }), candidates);
}

template <class T>
void HatMethod<T>::test(const Pairs<T>& points, T* candidates) const {
  points.settle(candidates, [this](T k, T height) {
    // A whole number, as both terms are; negative below the mode.
    const T distance = k - setup_.mode;
    if (setup_.ratios.reaches(distance)) return setup_.ratios.covers(static_cast<int>(distance), height);
    // With a and q in double: rounded to float, a - 1 moves by up to 32 at a = 8e8, and the logarithms of the
    // masses three standard deviations out by 3e-4.
    return scalar::ln(height) <= f_.ln_mass(k) - ln_mass_at_mode_;
  });
}

// The member definitions above are visible here alone, so another T would need its own
// instantiation.
template struct HatSetup<float>;
template struct HatSetup<double>;
template class HatMethod<float>;
template class HatMethod<double>;

}  // namespace qox::rng
