// The about box's layout and links.
#include "app/form2.h"

#include <QUrl>
#include <QVBoxLayout>

#include "app/about_links.h"
#include "app/control_names.h"
#include "app/dialogs/dialog_service.h"

namespace varkelo {

namespace {

constexpr int kClientWidth = 252;
constexpr int kClientHeight = 161;

QLabel* Link(QWidget* parent, const char* name, const QString& caption) {
  auto* label =
      Named(new QLabel(QString("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent), name,
            caption);
  label->setAlignment(Qt::AlignCenter);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TForm2::TForm2(TDialogService& dialogs, QWidget* parent) : QDialog(parent), FDialogs(dialogs) {
  setObjectName("Form2");
  setWindowTitle(kApplicationTitle);
  setFixedSize(kClientWidth, kClientHeight);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* logo = Named(new QLabel("Varkelo", this), "Image1", "Varkelo");
  QFont big = logo->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  logo->setFont(big);
  logo->setAlignment(Qt::AlignCenter);
  layout->addWidget(logo);
  Label2 = Link(this, "Label2", "ORBA - il sito del produttore");
  Label6 = Link(this, "Label6", "La famiglia di prodotti ORBA");
  layout->addWidget(Label2);
  layout->addWidget(Label6);
  connect(Label2, &QLabel::linkActivated, this, [this] { Label2Click(); });
  connect(Label6, &QLabel::linkActivated, this, [this] { Label6Click(); });
}

void TForm2::Label2Click() {
  FDialogs.OpenUrl(QUrl(kMakerHomePage));
}

void TForm2::Label6Click() {
  FDialogs.OpenUrl(QUrl(kProductFamilyPage));
}

}  // namespace varkelo
