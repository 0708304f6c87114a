#pragma once

#include <string_view>

namespace receiversim {

// The terminal that started the demo, read key by key so that the arrow keys
// can turn the dish: no echo, no waiting for Return; Ctrl+C and Ctrl+Z still
// work. Its own settings come back when this ends, on SIGINT, SIGTERM, SIGHUP
// and SIGQUIT, and while the process is stopped with Ctrl+Z. One at a time.
class DishTerminal
{
public:
    // Takes the process's controlling terminal (its standard input stays the
    // pipe that ends the run); IsOpen() tells whether there was one.
    DishTerminal();
    ~DishTerminal();
    DishTerminal(const DishTerminal&) = delete;
    DishTerminal& operator=(const DishTerminal&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Readable when keys have come.
    int Descriptor() const { return m_fd; }
    void Write(std::string_view text) const;

private:
    int m_fd = -1;
};

} // namespace receiversim
