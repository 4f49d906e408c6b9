// The web player's entry point: kemu's own main (renamed kemu_main in this build), whose end
// the page learns through Module.kemuEnded, since a main that slept through Asyncify returns
// to no one.
#include <emscripten.h>

int kemu_main(int argc, char** argv);

EM_JS(void, kemu_web_ended, (int status), {
  if (Module.kemuEnded) Module.kemuEnded(status);
});

int main(int argc, char** argv) {
  const int status = kemu_main(argc, argv);
  kemu_web_ended(status);
  return status;
}
