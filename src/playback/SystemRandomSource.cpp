/*
 * Draws come from one 64-bit Mersenne Twister, seeded from std::random_device or from a given
 * seed.
 */
#include "SystemRandomSource.h"

SystemRandomSource::SystemRandomSource()
    : m_generator(std::random_device{}())
{
}

SystemRandomSource::SystemRandomSource(quint64 seed)
    : m_generator(seed)
{
}

double SystemRandomSource::uniform()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_generator);
}

int SystemRandomSource::wholeNumber(int n)
{
    // Below 2 the range 1..n is empty or holds one value, so the answer is 1.
    if (n <= 1)
        return 1;
    return std::uniform_int_distribution<int>(1, n)(m_generator);
}
