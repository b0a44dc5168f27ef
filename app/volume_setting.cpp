#include "app/volume_setting.h"

#include "forms/convert.h"
#include "forms/errors.h"

namespace app {

int StoredVolume(std::string_view text) {
  try {
    const int volume = forms::StrToInt(text);
    return volume >= 0 && volume <= 100 ? volume : kDefaultVolume;
  } catch (const forms::ConversionError&) {
    return kDefaultVolume;
  }
}

}  // namespace app
