// Payloads of the SO routines as a host reads them: copied into their layout, zero-filled where
// the payload is shorter.
#ifndef WPGKIT_PAYLOAD_H
#define WPGKIT_PAYLOAD_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace wpgkit {

template <class T>
T CopyPayload(const void* payload, uint32_t size) {
  T value{};
  if (payload != nullptr) std::memcpy(&value, payload, std::min<size_t>(size, sizeof value));
  return value;
}

template <class T>
T CopyPayload(std::span<const uint8_t> payload) {
  return CopyPayload<T>(payload.data(), static_cast<uint32_t>(payload.size()));
}

}  // namespace wpgkit

#endif
