// zorva: the data bank reader, started by a script with system or child. It loads a data
// file's numbers into the numeric array of the interpreter that started it.
#include <string>
#include <vector>

#include "platform/files/dos_names.h"
#include "platform/programs/program_output.h"
#include "platform/shared/shared_channels.h"
#include "reader/data_reader.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Names are looked up as DOS names: drive C: is the host root, the current directory the
  // one the program was started in.
  const kemu::platform::DosFileSystem files({});
  kemu::platform::ProgramOutput output;
  return kemu::reader::run_reader(arguments, files, kemu::platform::memfd_shared_channels(),
                                  [&output](std::string_view bytes) { output.write(bytes); });
}
