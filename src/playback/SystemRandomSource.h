#pragma once

#include "RandomSource.h"

#include <random>

// One generator for the whole run, seeded once when it is made. Seeding it
// again from the clock for every draw would repeat draws within a second.
class SystemRandomSource : public RandomSource
{
public:
    SystemRandomSource();

    double uniform() override;
    int wholeNumber(int n) override;

private:
    std::mt19937_64 m_generator;
};
