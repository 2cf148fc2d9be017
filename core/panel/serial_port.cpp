#include "core/panel/serial_port.h"

#include <fcntl.h>

namespace {

void MakeRaw(int fd, speed_t speed)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // Key and LED frames are binary: no byte may be taken as a signal, flow-control or
    // line-editing character (an XOFF from the panel would otherwise stop the LED frames).
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | BRKINT | PARMRK);
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OPOST);
    ::tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

UniqueFd OpenRawSerialPort(const std::string& path, speed_t speed)
{
    // Close-on-exec keeps the ports out of the shell commands the program starts.
    UniqueFd port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.IsOpen())
        MakeRaw(port.Get(), speed);
    return port;
}

int SetPortBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return -1;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) < 0 ? -1 : 0;
}
