# The settings file the end-to-end and installed-tree tests start the programs with.

# Writes the settings file under $1 (the XDG_CONFIG_HOME to use): a machine description,
# short single-threaded preferences and, when given, the SMTP server $2 and sender $3.
write_settings() {
    mkdir -p "$1/Shareware"
    cat > "$1/Shareware/Kestrix.ini" <<INI
[General]
SMTP%20server=${2:-}
Sender=${3:-}
Signiature%20File=
YesNoValue=0
LongTestValue=0

[Configuration]
Manufacturer=Test Maker
Make=Model 1
Video%20Adapter=
Processor%20Speed=1000
Memory%20Size=64
Physical%20Disk1=
Physical%20Disk2=
Video%20Ram%20Type=0
Disk1%20Type=0
Disk2%20Type=0
Video%20Ram=
OS%20Info=Linux
CPU%20Cache%20Size=512
INI
}
