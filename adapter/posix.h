// Clocks and the input test of the adapter's platform layer.
#pragma once

namespace adapter {

double now_real();
double now_cpu();
bool input_available();

}  // namespace adapter
