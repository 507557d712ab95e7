// Magenta: what a draw falls back to when its own combination fails.
interface() {
    $name = error
}

ps 2_0
void main(inout OUTPUT output)
{
	output.color = float4(1.0, 0.0, 1.0, 1.0);
}
