#pragma once
// What a factory promises to make is there: a factory that makes nothing
// breaks its promise, and that is reported once, where the thing is made,
// instead of being guarded against at every use. The barrier of the entry
// that asked writes the failure's line.
#include <memory>
#include <stdexcept>
#include <string>

namespace brek {

template <class T>
std::unique_ptr<T> Required(std::unique_ptr<T> made, const char* what) {
  if (!made) throw std::logic_error(std::string("the factory made no ") + what);
  return made;
}

}  // namespace brek
