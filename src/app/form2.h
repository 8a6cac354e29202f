// TForm2, the about box: a fixed frame with the logo and two credit labels
// whose links open the maker's web pages in the default browser.
#pragma once

#include <QDialog>
#include <QLabel>

namespace varkelo {

class TDialogService;

class TForm2 : public QDialog {
 public:
  TForm2(TDialogService& dialogs, QWidget* parent);

  QLabel* Label2;
  QLabel* Label6;

  void Label2Click();
  void Label6Click();

 private:
  TDialogService& FDialogs;
};

}  // namespace varkelo
