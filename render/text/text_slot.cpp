#include "text_layout.h"

namespace wpgconv {

TextSetter* TextSetterSlot::Get() {
  std::call_once(made_, [this] { setter_ = NewTextSetter(error_); });
  return setter_.get();
}

}  // namespace wpgconv
