// The system's one error class. Every failure that reaches the top-level
// report is an Exception: the string table's own, an output failure, or
// memory exhausted. It is a layer of its own, header-only, so that the
// console raises it without depending on the string table.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace strforge {

class Exception : public std::exception {
 public:
  Exception(uint8_t category, uint32_t error_code, std::string message,
            const void* address)
      : Category(category), ErrorCode(error_code), Message(std::move(message)),
        Address(address) {}

  const char* what() const noexcept override { return Message.c_str(); }

  uint8_t Category;
  uint32_t ErrorCode;
  std::string Message;
  // The code address the failure is reported at; every failure of one kind
  // shows the same one.
  const void* Address;
};

}  // namespace strforge
