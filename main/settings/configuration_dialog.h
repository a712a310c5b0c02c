// "CONFIG": the modeless Configuration dialog, where the user describes the machine
// under test for the report header.
#pragma once

#include <QDialog>
#include <functional>

#include "main/settings/machine_description.h"

namespace kx {

class ConfigurationDialog : public QDialog {
    Q_OBJECT

  public:
    // With no description stored, the empty fields start with what `detect` tells of
    // the machine (the running system's description unless a test gives another).
    ConfigurationDialog(QWidget* owner, std::function<void(int)> help,
                        const std::function<MachineDescription()>& detect = {});
};

}  // namespace kx
