// Sums the shades earlier fragments exported, scaled by the base colour.
interface() {
    $name = mixer
}

ps 2_0
void main(inout OUTPUT output)
{
	float3 sum = 0;
	import(shade, sum = shade, sum += shade);
	output.color.rgb = sum * $base_color;
}
