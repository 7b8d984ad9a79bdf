// Clocks of the adapter's platform layer.
#pragma once

namespace adapter {

double now_real();
double now_cpu();

}  // namespace adapter
