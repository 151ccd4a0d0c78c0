// Payloads of the SO routines as the builder reads them: copied into their layout, zero-filled
// where the payload is shorter.
#ifndef WPGCONV_PAYLOAD_H
#define WPGCONV_PAYLOAD_H

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace wpgconv {

template <class T>
T CopyPayload(const void* payload, uint32_t size) {
  T value{};
  if (payload != nullptr) std::memcpy(&value, payload, std::min<size_t>(size, sizeof value));
  return value;
}

}  // namespace wpgconv

#endif
