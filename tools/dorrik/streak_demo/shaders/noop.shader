// Adds nothing: stands in for a layer that draws nothing of its own.
interface() {
    $name = noop
}
