// Whether a record from outside can be run without leaving its arrays, and what a copy must do that lost
// the chunks where its source kept them. The generators not named here are safe with any state.
#pragma once

#include <qox/random.h>

namespace qox::rng {

bool r250_is_sound(const RudStreamState* stream);
bool mt19937_is_sound(const RudStreamState* stream);
bool mt2203_is_sound(const RudStreamState* stream);
bool sfmt19937_is_sound(const RudStreamState* stream);
bool ars5_is_sound(const RudStreamState* stream);
bool philox_is_sound(const RudStreamState* stream);
bool sobol_is_sound(const RudStreamState* stream);
bool niederreiter_is_sound(const RudStreamState* stream);

// The check of the generator that a stream names, which loading an image makes.
bool is_sound_state(const RudStreamState* stream);

// After a failed chunk copy, keeps `copy` from running if its arrays lay in the chunks of `source`.
void sobol_stop_copy_without_chunks(RudStreamState* copy, const RudStreamState* source);
void niederreiter_stop_copy_without_chunks(RudStreamState* copy, const RudStreamState* source);

}  // namespace qox::rng
