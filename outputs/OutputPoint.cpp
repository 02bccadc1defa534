// PLACEHOLDER: replaced by the real implementation.
#include "OutputPoint.h"
OutputPoint::OutputPoint() : channels{-1} {}
OutputPoint::OutputPoint(const OutputPoint& other) { copyFrom(other); }
OutputPoint& OutputPoint::operator=(const OutputPoint& other) { copyFrom(other); return *this; }
OutputPoint::OutputPoint(OutputPoint&&) noexcept = default;
OutputPoint& OutputPoint::operator=(OutputPoint&&) noexcept = default;
OutputPoint::~OutputPoint() = default;
void OutputPoint::copyFrom(const OutputPoint&) {}
int OutputPoint::setOutputTable(int, OutputPoint*) { return 0; }
int OutputPoint::open(int, double) { return 0; }
void OutputPoint::putSample(double) {}
void OutputPoint::flush(bool) {}
void OutputPoint::close() {}
void OutputPoint::addChannel(int, int) {}
int OutputPoint::removeChannel(int) { return -1; }
int OutputPoint::moveChannel(int, int) { return -1; }
int OutputPoint::findChannel(int) const { return -1; }
