% Reverberation time of a recorded impulse response in one octave band.
%
% Usage: octave-cli -q scripts/reverberation-t60.m FILE.wav [CENTRE_HZ]
%
% Prints one line: the T60 in seconds estimated from the 20 dB of the
% band's energy decay curve between -5 dB and -25 dB (a "T20" times 3),
% then the same from -5 dB to -35 dB ("T30"), or NaN where the decay does
% not reach that far. The band is an octave around CENTRE_HZ (default
% 500 Hz), filtered without phase shift by a raised-cosine band in the
% frequency domain. The energy decay curve is the backward (Schroeder)
% integral of the squared band signal, taken from the loudest sample on.

args = argv();
if numel(args) < 1
  fprintf(2, 'usage: reverberation-t60.m FILE.wav [CENTRE_HZ]\n');
  exit(2);
end
file = args{1};
centre = 500;
if numel(args) >= 2
  centre = str2double(args{2});
end

[x, fs] = audioread(file);
x = x(:, 1);
n = numel(x);

% Octave band: flat between centre/sqrt(2) and centre*sqrt(2), raised-cosine
% flanks one sixth of an octave wide on either side.
lo = centre / sqrt(2);
hi = centre * sqrt(2);
flank = 2^(1/6);
nfft = 2^nextpow2(2 * n);
f = (0:nfft/2)' * fs / nfft;
gain = zeros(size(f));
gain(f >= lo & f <= hi) = 1;
rising = f > lo / flank & f < lo;
gain(rising) = 0.5 - 0.5 * cos(pi * log(f(rising) / (lo / flank)) / log(flank));
falling = f > hi & f < hi * flank;
gain(falling) = 0.5 + 0.5 * cos(pi * log(f(falling) / hi) / log(flank));
spectrum = fft(x, nfft);
spectrum(1:nfft/2+1) = spectrum(1:nfft/2+1) .* gain;
spectrum(nfft/2+2:end) = conj(flipud(spectrum(2:nfft/2)));
band = real(ifft(spectrum));
band = band(1:n);

% Schroeder integral from the strongest sample on.
[~, start] = max(abs(band));
energy = band(start:end).^2;
decay = flipud(cumsum(flipud(energy)));
if decay(1) <= 0
  printf('NaN NaN\n');
  exit(0);
end
level = 10 * log10(decay / decay(1));
t = (0:numel(level) - 1)' / fs;

function t60 = fitted(t, level, top, bottom)
  % Least-squares line through the curve between top and bottom dB.
  first = find(level <= top, 1);
  last = find(level <= bottom, 1);
  if isempty(first) || isempty(last) || last - first < 10
    t60 = NaN;
    return;
  end
  p = polyfit(t(first:last), level(first:last), 1);
  t60 = -60 / p(1);
end

printf('%.3f %.3f\n', fitted(t, level, -5, -25), fitted(t, level, -5, -35));
