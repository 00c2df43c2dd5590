#pragma once

#include "RandomSource.h"

#include <QtGlobal>
#include <random>

// One generator for the whole run, seeded once when it is made. Seeding it
// again from the clock for every draw would repeat draws within a second.
class SystemRandomSource : public RandomSource
{
public:
    SystemRandomSource();
    // The same draws every time, for tests and measurements.
    explicit SystemRandomSource(quint64 seed);

    double uniform() override;
    int wholeNumber(int n) override;

private:
    std::mt19937_64 m_generator;
};
