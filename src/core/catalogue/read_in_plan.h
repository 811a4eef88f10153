#pragma once
// Rules for the name of a new catalogue, shared by every way of reading a folder in.
#include <string>

namespace sorvinex {

// "Urlaub.iso" -> "Urlaub": the last dot of the last path component, with text after it.
std::string withoutExtension(const std::string& name);

// False for names the catalogue folder cannot hold as a file of its own on any system.
bool usableFileName(const std::string& name);

}  // namespace sorvinex
