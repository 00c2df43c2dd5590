/*
 * Pure functions: make draws a start, chosen clamps it and moves it back when s seconds don't fit,
 * and from sets the end. For d = 100, s = 5, u = 0.99: drawn 101 * 0.99 = 99.99, only 0.01 s left,
 * so it is fitted to 95 and ends at 100.
 */
#include "SectionPlan.h"

#include "settings/NumberConversion.h"

#include <cmath>

namespace SectionPlan {

namespace {

double clampToFile(double seconds, double d)
{
    // A NaN fails this test, so it becomes 0.
    if (!(seconds >= 0.0)) // negative or not a number
        return 0.0;
    return seconds > d ? d : seconds;
}

}

double drawnStart(double d, double u)
{
    return clampToFile(std::floor(d + 1.0) * u, d);
}

bool runsPastEnd(double d, double start, int s)
{
    return d - start < s;
}

double fittedStart(double d, int s)
{
    return clampToFile(d - s, d);
}

qint32 sectionEnd(double start, int s)
{
    return NumberConversion::toInt32(start + s);
}

bool endsPastFile(qint32 end, double d)
{
    return end > d;
}

qint32 endOfFile(double d)
{
    return NumberConversion::toInt32(d);
}

Plan make(double d, double u, int s)
{
    return chosen(d, drawnStart(d, u), s);
}

Plan chosen(double d, double start, int s)
{
    start = clampToFile(start, d);
    if (runsPastEnd(d, start, s))
        start = fittedStart(d, s);
    return from(d, start, s);
}

Plan from(double d, double start, int s)
{
    Plan plan;
    plan.start = clampToFile(start, d);
    // A throw from sectionEnd past 32 bits leaves this function with it.
    plan.end = sectionEnd(plan.start, s);
    if (endsPastFile(plan.end, d))
        plan.end = endOfFile(d);
    return plan;
}

}
