// The member of the dBase/FoxPro family a table belongs to, decided from the
// version byte of its header; memo, descriptor and field rules depend on it.
#pragma once

namespace varkelo {

enum TXBaseVersion {
  xUnknown,
  xClipper,
  xBaseIII,
  xBaseIV,
  xBaseV,
  xFoxPro,
  xBaseVII,
  xVisualFoxPro
};

}  // namespace varkelo
