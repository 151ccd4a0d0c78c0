/*
 * Makes the text setter on the first call only; a failure is kept too.
 */
#include "text_layout.h"

namespace wpgconv {

TextSetter* TextSetterSlot::Get() {
  std::call_once(made_, [this] {
    setter_ = NewTextSetter(error_);
    if (setter_ == nullptr) error_ = "cannot set text: " + error_;
  });
  return setter_.get();
}

}  // namespace wpgconv
