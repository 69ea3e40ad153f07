// A Qt plugin for the tests to plant where the program must not load plugins from. It
// poses as a platform theme named "planted" (QT_QPA_PLATFORMTHEME=planted asks for
// it while the application object is made); whoever loads it runs its constructor,
// which appends a line to the file named by TOBRIN_PLANTED_MARK.
#include <QObject>
#include <QtPlugin>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMark()
{
    const char* mark = std::getenv("TOBRIN_PLANTED_MARK");
    if (!mark)
        return;
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char line[] = "loaded\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, line, std::strlen(line));
    ::close(fd);
}

} // namespace

class PlantedPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                          "plantedplugin.json")
};

#include "plantedplugin.moc"
