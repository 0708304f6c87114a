#include "dishkeys.h"

namespace receiversim {

namespace {

constexpr char Escape = '\x1b';
constexpr std::size_t MaxSequence = 16;

// Control sequences end with a byte from "@" to "~"; the bytes before are
// parameters ("1;2" for an arrow with Shift) and intermediates.
bool EndsSequence(char c)
{
    return c >= '@' && c <= '~';
}

} // namespace

std::vector<KeyTurn> DishKeys::Feed(std::string_view bytes)
{
    std::vector<KeyTurn> turns;
    for (const char c : bytes) {
        if (m_sequence.empty()) {
            if (c == Escape)
                m_sequence = c;
            else
                Key(c);
            continue;
        }
        if (m_sequence.size() == 1) {
            // ESC [ in normal cursor mode, ESC O in application cursor mode.
            if (c == '[' || c == 'O') {
                m_sequence += c;
            } else {
                m_sequence.clear();
                if (c == Escape)
                    m_sequence = c;
                else
                    Key(c);
            }
            continue;
        }
        if (!EndsSequence(c)) {
            // A sequence that never ends would swallow every key after it.
            if (m_sequence.size() < MaxSequence)
                m_sequence += c;
            else
                m_sequence.clear();
            continue;
        }
        m_sequence.clear();
        const double step = Step();
        if (c == 'A')
            turns.push_back({ 0, step });
        else if (c == 'B')
            turns.push_back({ 0, -step });
        else if (c == 'C')
            turns.push_back({ step, 0 });
        else if (c == 'D')
            turns.push_back({ -step, 0 });
    }
    return turns;
}

void DishKeys::Key(char key)
{
    if (key == '-' && m_step > 0)
        --m_step;
    else if ((key == '+' || key == '=') && m_step + 1 < Steps.size())
        ++m_step;
}

} // namespace receiversim
