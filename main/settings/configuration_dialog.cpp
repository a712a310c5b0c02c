/*
 * Builds the window in which the user describes the machine. When nothing is stored yet, the
 * constructor first merges detected values into the current description, then creates the fields
 * from it. Bound edits and radio groups write each change straight back to that shared
 * description, so it is already up to date before a button is pressed. OK adds the storing step,
 * while Cancel just closes the window and leaves the changes in memory.
 */
#include "main/settings/configuration_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/engine/processor_detection.h"
#include "main/settings/detected_description.h"
#include "main/settings/dialog_buttons.h"
#include "main/settings/machine_description.h"

namespace kx {
namespace {

// Describes one edit row. The pointer to member lets BoundEdit serve any text field of the
// description.
struct TextField {
    const char* id;
    const char* label;
    const char* unit;  // shown after the field, or null
    std::string MachineDescription::*field;
    // One more than the longest text kept: 100 allows 99.
    int width;
};

// The position gives the stored code, counted from 1, and the two id lists run parallel to it.
// "Ultra SCSI" is code 3, with button "26" for disk 1 and "33" for disk 2. Reordering the texts
// would change the meaning of codes already stored.
const char* const kDiskKinds[] = {"Fast SCSI II",   "Fast/Wide SCSI II",  "Ultra SCSI",
                                  "IDE (mode 1,2)", "EIDE/ATA1 (mode 3)", "EIDE/ATA2 (mode 4)"};
const char* const kDisk1Ids[] = {"13", "23", "26", "28", "27", "25"};
const char* const kDisk2Ids[] = {"32", "29", "33", "34", "30", "31"};

// Every edit copies its text into its variable, up to the field width less one.
QLineEdit* BoundEdit(QWidget* parent, const TextField& f) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(f.id);
    edit->setMaxLength(f.width - 1);
    // Set before the signal is connected, so filling the edit does not write the description back.
    edit->setText(QString::fromStdString(CurrentMachineDescription().*f.field));
    edit->setCursorPosition(0);  // a text longer than the edit shows its beginning
    // Copied out because f refers to an array or variable local to the constructor, which is gone
    // by the time the user types.
    auto field = f.field;
    const int width = f.width;
    QObject::connect(edit, &QLineEdit::textChanged, parent, [field, width](const QString& text) {
        // Reads the whole description afresh on each change, so that what the other fields have
        // written since is kept.
        MachineDescription m = CurrentMachineDescription();
        std::string value = text.toStdString();
        // setMaxLength counts UTF-16 units, but the stored text is UTF-8 bytes. Sixty letters of
        // two bytes each pass the edit's limit of 99 and are still 120 bytes here, so the length
        // is limited a second time.
        if (value.size() > static_cast<std::size_t>(width - 1))
            value.resize(static_cast<std::size_t>(width - 1));
        m.*field = value;
        SetMachineDescription(m);
    });
    return edit;
}

// A radio group that sets its variable to the chosen button's code at once.
QGroupBox* RadioGroup(QWidget* parent, const QString& title, const char* const* texts,
                      const char* const* ids, int count, std::int32_t MachineDescription::*field) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    const std::int32_t current = CurrentMachineDescription().*field;
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(texts[i], box);
        button->setObjectName(ids[i]);
        // Button i stands for code i + 1, so a current value of 0 leaves the whole group unchosen.
        button->setChecked(current == i + 1);
        group->addButton(button, i + 1);
        layout->addWidget(button);
    }
    // idClicked reports clicks by the user, not setChecked, so building the group changes nothing
    // in the description.
    QObject::connect(group, &QButtonGroup::idClicked, box, [field](int code) {
        MachineDescription m = CurrentMachineDescription();
        m.*field = code;
        SetMachineDescription(m);
    });
    return box;
}

// The renderer OpenGL names ("Mesa Intel(R) UHD Graphics 630 (CFL GT2)") where a
// context can be had: the adapter's name on machines whose /sys tells none.
std::string OpenGlRenderer() {
    // Declared before the context so that it is destroyed after it.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // An empty result means that no context could be had; the adapter's name then simply stays
    // empty.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, since the text behind the pointer belongs to
    // OpenGL.
    std::string renderer = text ? text : "";
    context.doneCurrent();
    return renderer;
}

}  // namespace

// The merge has to come before the widgets are made, because each reads its description field only
// once, on creation. An empty detect function selects the built-in detection.
ConfigurationDialog::ConfigurationDialog(QWidget* owner, std::function<void(int)> help,
                                         const std::function<MachineDescription()>& detect)
    : QDialog(owner) {
    setObjectName("CONFIG");
    setWindowTitle("Configuration");
    setModal(false);
    // Nothing stored yet: what the system tells is offered, for the user to change or
    // confirm; only OK stores it. What was typed before (and cancelled) stays.
    if (GetRegEntry2() == 1) {
        MachineDescription offered = detect ? detect() : DetectedMachineDescription();
        // The OpenGL context is created only when detection found no adapter. The cut to 99
        // matches the width of 100 given to the Video Adapter field below.
        if (offered.videoadapter.empty()) offered.videoadapter = OpenGlRenderer().substr(0, 99);
        MachineDescription m = CurrentMachineDescription();
        OfferDescription(m, offered);
        SetMachineDescription(m);
    }

    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    const TextField fields[] = {
        {"10", "Computer Manufacturer:", nullptr, &MachineDescription::manufacturer, 100},
        {"11", "Computer Make:", nullptr, &MachineDescription::make, 100},
        {"12", "Video Adapter:", nullptr, &MachineDescription::videoadapter, 100},
        {"24", "Video Ram:", "MBs", &MachineDescription::videoram, 50},
    };
    int row = 0;
    for (const TextField& f : fields) {
        grid->addWidget(new QLabel(f.label, this), row, 0);
        grid->addWidget(BoundEdit(this, f), row, 1);
        if (f.unit) grid->addWidget(new QLabel(f.unit, this), row, 2);
        ++row;
    }
    const char* const ram_texts[] = {"DRAM", "VRAM", "WRAM"};
    const char* const ram_ids[] = {"14", "15", "16"};
    auto* ram = RadioGroup(this, "", ram_texts, ram_ids, 3, &MachineDescription::ramvalue);
    // row is 4 by now, so the group spans all the text rows to its left; it has to be added after
    // that loop.
    grid->addWidget(ram, 0, 3, row, 1);

    auto* processor = new QLineEdit(QString::fromStdString(ProcessorText()), this);
    processor->setObjectName("17");
    processor->setMaxLength(119);
    grid->addWidget(new QLabel("Processor:", this), row, 0);
    grid->addWidget(processor, row, 1, 1, 3);
    ++row;
    const TextField more[] = {
        {"18", "CPU Speed:", "MHz", &MachineDescription::speed, 50},
        {"35", "CPU Cache size:", "KBs", &MachineDescription::cachesize, 50},
        {"19", "Physical Ram (Memory):", "MBs", &MachineDescription::memory, 50},
        {"20", "Operating System:", nullptr, &MachineDescription::os, 50},
    };
    for (const TextField& f : more) {
        grid->addWidget(new QLabel(f.label, this), row, 0);
        grid->addWidget(BoundEdit(this, f), row, 1);
        if (f.unit) grid->addWidget(new QLabel(f.unit, this), row, 2);
        ++row;
    }

    auto* disks = new QHBoxLayout;
    top->addLayout(disks);
    const std::pair<const char*, const char*> disk_fields[] = {{"21", "Physical Disk 1 data"},
                                                               {"22", "Physical Disk 2 data"}};
    // Both disks share the six kinds and differ only in their ids and description fields.
    for (int d = 0; d < 2; ++d) {
        auto* box = new QGroupBox(disk_fields[d].second, this);
        auto* layout = new QVBoxLayout(box);
        auto* name_row = new QHBoxLayout;
        name_row->addWidget(new QLabel("Manufacturer/Make:", box));
        const TextField f{disk_fields[d].first, "", nullptr,
                          d == 0 ? &MachineDescription::harddisk1 : &MachineDescription::harddisk2,
                          100};
        name_row->addWidget(BoundEdit(box, f));
        layout->addLayout(name_row);
        layout->addWidget(
            RadioGroup(box, "", kDiskKinds, d == 0 ? kDisk1Ids : kDisk2Ids, 6,
                       d == 0 ? &MachineDescription::disk1value : &MachineDescription::disk2value));
        disks->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    const DialogButtons b = AddDialogButtons(this, buttons);
    QPushButton* ok = b.ok;
    QPushButton* cancel = b.cancel;
    QPushButton* help_button = b.help;
    // The description is current already, so OK only has to store it before closing.
    connect(ok, &QPushButton::clicked, this, [this] {
        CreateRegEntry2();
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // The callback is moved into the connection, which keeps it alive after the constructor has
    // returned.
    connect(help_button, &QPushButton::clicked, this, [help = std::move(help)] { help(262); });
}

}  // namespace kx
