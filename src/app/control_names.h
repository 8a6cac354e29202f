// Designer names and captions of the window's controls: the object name is
// the designer name; the accessible name is the caption without its mnemonic
// marker, or the designer name for a control without one, so assistive
// technology and automation find every control by what it says.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace varkelo {

template <typename TWidget>
TWidget* Named(TWidget* widget, const char* designerName, const QString& caption = {}) {
  widget->setObjectName(designerName);
  widget->setAccessibleName(caption.isEmpty() ? QString(designerName)
                                              : QString(caption).remove('&'));
  return widget;
}

// A label's caption changes together with its accessible name.
inline void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  label->setAccessibleName(caption.isEmpty() ? label->objectName() : caption);
}

}  // namespace varkelo
