// The texts of the communication result codes that the configuration screen shows.
#pragma once

namespace CResultMessages {
/// The text number of a result code's message; 0 when the code has none (success and unknown codes).
int ResultMessageText(unsigned code);
} // namespace CResultMessages
