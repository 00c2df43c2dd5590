#pragma once

// Where the sequencer's chance comes from.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double uniform() = 0;
    // Uniform whole number from 1 to n; n is at least 1.
    virtual int wholeNumber(int n) = 0;
};
