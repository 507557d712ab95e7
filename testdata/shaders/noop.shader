// Does nothing: the fragment that stands in for an unknown shader.
interface() {
    $name = noop
}
