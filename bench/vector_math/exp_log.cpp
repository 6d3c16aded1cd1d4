/*
 * Adds the rows for exponentials and logarithms, with SLEEF and the C library as peers. The local
 * `row` gives most of them a goal for strided calls as well. The argument ranges stay where
 * results are finite and of normal size, so the timings reflect the main path and not overflow or
 * underflow.
 */
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

const Family exp_log([] {
  const auto row = [](Function function, Sampler arguments, std::vector<Peer> peers,
                      std::vector<Peer> low = {}) {
    // The strided goal is about 0.67, so a strided call may take one and a half times as long as
    // its peer. An empty `low` adds no peers of lower accuracy.
    add(function, arguments, {.peers = peers, .low_peers = low, .strided_goal = 1 / 1.5});
  };
  // Logarithms need positive arguments, and log1p needs them above -1: at -0.9 it is ln 0.1, about
  // -2.3.
  const Sampler positive = binades(-20, 20), above_minus_one = uniform(-0.9, 10);
  // In float, e^x overflows just above 88 and turns subnormal below about -87.
  row(FUNCTION(sExp), uniform(-80, 80), {sleef(Sleef_expf4_u10sse4), libc(expf)});
  // The limits in double are about 709 and -708.
  row(FUNCTION(dExp), uniform(-700, 700), {sleef(Sleef_expd2_u10sse4), libc<double>(exp)});
  // Powers of two leave the normal range at 128 and below -126 in float, and at 1024 and below
  // -1022 in double.
  row(FUNCTION(sExp2), uniform(-120, 120), {sleef(Sleef_exp2f4_u10sse4), libc(exp2f)});
  row(FUNCTION(dExp2), uniform(-1000, 1000), {sleef(Sleef_exp2d2_u10sse4), libc<double>(exp2)});
  row(FUNCTION(sExp10), uniform(-35, 35), {sleef(Sleef_exp10f4_u10sse4), libc(exp10f)});
  row(FUNCTION(dExp10), uniform(-300, 300), {sleef(Sleef_exp10d2_u10sse4), libc<double>(exp10)});
  row(FUNCTION(sExpm1), uniform(-10, 10), {sleef(Sleef_expm1f4_u10sse4), libc(expm1f)});
  row(FUNCTION(dExpm1), uniform(-10, 10), {sleef(Sleef_expm1d2_u10sse4), libc<double>(expm1)});
  // The second list holds SLEEF's 3.5 ULP version, beside the 1.0 ULP version in the first.
  row(FUNCTION(sLn), positive, {sleef(Sleef_logf4_u10sse4), libc(logf)}, {sleef(Sleef_logf4_u35sse4)});
  row(FUNCTION(dLn), positive, {sleef(Sleef_logd2_u10sse4), libc<double>(log)}, {sleef(Sleef_logd2_u35sse4)});
  row(FUNCTION(sLog2), positive, {sleef(Sleef_log2f4_u10sse4), libc(log2f)});
  row(FUNCTION(dLog2), positive, {sleef(Sleef_log2d2_u10sse4), libc<double>(log2)});
  row(FUNCTION(sLog10), positive, {sleef(Sleef_log10f4_u10sse4), libc(log10f)});
  row(FUNCTION(dLog10), positive, {sleef(Sleef_log10d2_u10sse4), libc<double>(log10)});
  row(FUNCTION(sLog1p), above_minus_one, {sleef(Sleef_log1pf4_u10sse4), libc(log1pf)});
  row(FUNCTION(dLog1p), above_minus_one, {sleef(Sleef_log1pd2_u10sse4), libc<double>(log1p)});
  // Added without `row`, so these carry no strided goal of their own.
  add(FUNCTION(sLogb), positive, {{libc(logbf)}});
  add(FUNCTION(dLogb), positive, {{libc<double>(logb)}});
});

}  // namespace
}  // namespace qox::bench
