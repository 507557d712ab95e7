// Exports a shade for later fragments; starts the colour at a mid grey.
interface() {
    $name = tint
    $base_color = 0.5
}

ps 2_0
include tint_body.hlsl
