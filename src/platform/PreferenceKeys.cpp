#include "platform/PreferenceKeys.h"

#include <algorithm>
#include <cmath>

namespace kestrova::prefs {

int historySizeIndex(double stored)
{
    if (std::isnan(stored))
        return static_cast<int>(historySizeDefault);
    const double last = static_cast<double>(values.size() - 1);
    return static_cast<int>(std::trunc(std::clamp(stored, 0.0, last)));
}

int historySizeLimit(double stored)
{
    return values[static_cast<std::size_t>(historySizeIndex(stored))];
}

} // namespace kestrova::prefs
