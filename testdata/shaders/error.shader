// Draws magenta: the combination a draw falls back to when its own fails.
interface() {
    $name = error
}

ps 2_0
void main(inout OUTPUT output)
{
	output.color = float4(1.0, 0.0, 1.0, 1.0);
}
