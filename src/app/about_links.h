// The about box's two links: the maker's home page and the page of its
// product family. Our own settings, kept in one place.
#pragma once

namespace varkelo {

inline constexpr const char* kMakerHomePage = "https://www.orba.example/";
inline constexpr const char* kProductFamilyPage = "https://www.orba.example/prodotti/";

}  // namespace varkelo
