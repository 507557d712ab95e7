// A library that is built but never put where the loader looks.
int absentLibraryValue()
{
    return 1;
}
