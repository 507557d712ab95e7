// A compiler stand-in whose shared library the loader cannot find, so it ends
// with the loader's exit code before it runs.
int absentLibraryValue();

int main()
{
    return absentLibraryValue();
}
