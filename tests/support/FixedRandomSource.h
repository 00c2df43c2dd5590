#pragma once

#include "RandomSource.h"

#include <QList>
#include <cmath>

// Hands out the given values in turn, from the start again after the last;
// a whole number from 1 to n is taken from the next value.
class FixedRandomSource : public RandomSource
{
public:
    explicit FixedRandomSource(QList<double> values = {0.0})
        : m_values(std::move(values))
    {
    }

    double uniform() override
    {
        const double u = m_values.at(m_next);
        m_next = (m_next + 1) % m_values.size();
        ++draws;
        return u;
    }

    int wholeNumber(int n) override
    {
        const int r = 1 + int(std::floor(uniform() * n));
        return r > n ? n : r;
    }

    int draws = 0;

private:
    QList<double> m_values;
    qsizetype m_next = 0;
};
