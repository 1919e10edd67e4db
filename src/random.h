#pragma once

// The tool's pseudo-random sequence: values 0 to 2147483647, one sequence per
// thread, seeded once at start-up.
void seedRandom(unsigned int seed);
int nextRandom();

// low + r * (high - low) / 2^31, truncated toward zero, for a draw r: from
// low to high - 1 when high > low, low when they are equal.
int randomBetween(int r, int low, int high);

// randomBetween for the next value of the sequence.
int Random(int low, int high);
