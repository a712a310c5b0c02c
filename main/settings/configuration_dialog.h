// "CONFIG": the modeless Configuration dialog, where the user describes the machine
// under test for the report header.
#pragma once

#include <QDialog>
#include <functional>

namespace kx {

class ConfigurationDialog : public QDialog {
    Q_OBJECT

public:
    ConfigurationDialog(QWidget* owner, std::function<void(int)> help);
};

}  // namespace kx
