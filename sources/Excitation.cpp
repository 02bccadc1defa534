// PLACEHOLDER: replaced by the real implementation.
#include "Excitation.h"
Excitation::Excitation() = default;
Excitation::Excitation(const Excitation& other) { copyFrom(other); }
Excitation& Excitation::operator=(const Excitation& other) { copyFrom(other); return *this; }
Excitation::Excitation(Excitation&&) noexcept = default;
Excitation& Excitation::operator=(Excitation&&) noexcept = default;
Excitation::~Excitation() = default;
void Excitation::copyFrom(const Excitation&) {}
int Excitation::open(int, double) { return 0; }
double Excitation::nextSample() { return 0; }
void Excitation::suspend() {}
int Excitation::resume() { return 0; }
int Excitation::fillBuffer() { return 0; }
