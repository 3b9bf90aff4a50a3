// Stands for App built for another version of the interfaces: its entry refuses every version.
extern "C" __attribute__((visibility("default"))) void *kestrova_app_library(int)
{
    return nullptr;
}
