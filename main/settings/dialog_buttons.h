// The OK (1), Cancel (2) and Help (9) row that ends the settings dialogs.
#pragma once

#include <QHBoxLayout>
#include <QPushButton>

namespace kx {

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* help;
};

inline DialogButtons AddDialogButtons(QWidget* dialog, QHBoxLayout* row) {
    auto make = [&](const char* text, const char* id) {
        auto* button = new QPushButton(text, dialog);
        button->setObjectName(id);
        row->addWidget(button);
        return button;
    };
    row->addStretch();
    DialogButtons b{make("OK", "1"), make("Cancel", "2"), make("Help", "9")};
    b.ok->setDefault(true);
    return b;
}

}  // namespace kx
