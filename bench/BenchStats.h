#pragma once

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <vector>

// Milliseconds of several runs of one figure.
struct Samples
{
    std::vector<double> ms;

    void add(double value) { ms.push_back(value); }
    bool empty() const { return ms.empty(); }
    double median() const
    {
        if (ms.empty())
            return 0.0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    }
    double worst() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
    double best() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }
};

// Empties the kernel's page cache, so the next read comes from the disk.
// Needs root; false otherwise, and then no cold figure is taken.
bool dropCaches();
// Whether dropCaches() can work here.
bool canDropCaches();
