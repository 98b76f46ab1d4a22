/*
 * Builds and evaluates a power curve with a linear toe. gamma[0] is the power and gamma[1] the toe
 * slope; the parameter routine fills gamma[2..4] with the knee, the offset and a normalising term.
 */
#include "rawdecoder/rawd_output.h"

#include <cmath>

void rawd_tone_curve_parameters(double gamma[5]) {
  const double power = gamma[0], slope = gamma[1];
  double bound[2] = {0, 0};
  bound[slope >= 1 ? 1 : 0] = 1;
  double knee = gamma[2], offset = gamma[3];
  // Otherwise gamma[2] and gamma[3] are used as given; the bisection halves its 0..1 bracket 36
  // times.
  if (slope != 0 && (slope - 1) * (power - 1) <= 0) {
    // The knee is where the linear toe meets the power segment with a matching slope.
    for (int step = 0; step < 36; ++step) {
      knee = (bound[0] + bound[1]) / 2;
      const double test = (std::pow(knee / slope, -power) - 1) / power - 1 / knee;
      bound[test > -1 ? 1 : 0] = knee;
    }
    offset = knee * (1 / power - 1);
    knee /= slope;
  }
  const double area = slope * knee * knee / 2 +
                      (1 - std::pow(knee, 1 + power)) * (1 + offset) / (1 + power) -
                      (1 - knee) * offset;
  gamma[2] = knee;
  gamma[3] = offset;
  gamma[4] = 1 / area - 1;
}

double rawd_tone_curve_value(const double gamma[5], double r) {
  if (r <= gamma[2]) return r * gamma[1];
  return std::pow(r, gamma[0]) * (1 + gamma[3]) - gamma[3];
}
