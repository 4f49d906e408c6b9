#!/usr/bin/env python3
# Writes the cases of this folder from an independent model of what kemu must do: the
# line and box algorithms, the BIOS teletype in 8 x 8 cells (glyphs from the font sources,
# the Japanese ones from the table kept in the tree), and the PBM and PCX encodings. It is
# how the expected screens were made and checked; run it from a built tree:
#   python3 tests/e2e/screen/make_cases.py
import os
import re
root=os.path.dirname(os.path.abspath(__file__))
REPO=os.path.normpath(os.path.join(root,'..','..','..'))
W,H=640,200
def blank(): return [[0]*W for _ in range(H)]
def line(s,x1,y1,x2,y2,c=1):
    dx=abs(x2-x1); dy=abs(y2-y1)
    sx=1.0 if x1<x2 else -1.0; sy=1.0 if y1<y2 else -1.0
    if dx>=dy: stx=sx; sty=sy*(dy/dx) if dx else 0.0; n=dx+1
    else: stx=sx*(dx/dy); sty=sy; n=dy+1
    fx,fy=float(x1),float(y1)
    for _ in range(n):
        s[int(fy)][int(fx)]=c; fx+=stx; fy+=sty
def box(s,x1,y1,x2,y2,c=1):
    a,b=min(x1,x2),max(x1,x2); t,u=min(y1,y2),max(y1,y2)
    for x in range(a,b+1): s[y1][x]=c; s[y2][x]=c
    for y in range(t,u+1): s[y][x1]=c; s[y][x2]=c
def pbm(s):
    out=bytearray(b"P4\n640 200\n")
    for row in s:
        for c in range(80):
            v=0
            for b in range(8): v=v<<1|row[c*8+b]
            out.append(v)
    return bytes(out)
def cp437():
    lines=open(os.path.join(REPO,'src/platform/screen/fonts/cp437.txt')).read().split('\n')
    g={}
    for i in range(0,256*9,9):
        g[int(lines[i],16)]=[int(r.replace('#','1').replace('.','0'),2) for r in lines[i+1:i+9]]
    return g
def sjis():
    g={}
    for m in re.finditer(r'\{0x([0-9A-F]{4}), \{([^}]*)\}\}', open(os.path.join(REPO,'src/platform/screen/fonts/bios_font_data.cpp')).read()):
        g[int(m.group(1),16)]=[int(x,16) for x in m.group(2).split(',')]
    return g
FONT=cp437(); WIDE=sjis()
class Tty:
    def __init__(s,screen): s.s=screen; s.col=0; s.row=0
    def cell(s,col,rows):
        for r in range(8):
            for b in range(8): s.s[s.row*8+r][col*8+b]=(rows[r]>>(7-b))&1
    def lf(s):
        if s.row<24: s.row+=1
        else:
            s.s[:]=s.s[8:]+[[0]*W for _ in range(8)]
    def adv(s):
        s.col+=1
        if s.col>=80: s.col=0; s.lf()
    def write(s,data):
        i=0
        while i<len(data):
            b=data[i]
            if (0x81<=b<=0x9F or 0xE0<=b<=0xFC) and i+1<len(data):
                code=b<<8|data[i+1]; i+=2
                if s.col==79: s.col=0; s.lf()
                rows=WIDE[code]
                left=[];right=[]
                for r in rows:
                    w=0
                    for bit in range(7,-1,-1): w=w<<2|((r>>bit)&1)*3
                    left.append(w>>8); right.append(w&0xFF)
                s.cell(s.col,left); s.cell(s.col+1,right); s.adv(); s.adv(); continue
            i+=1
            if b==13: s.col=0
            elif b==10: s.lf()
            elif b==8: s.col=max(0,s.col-1)
            elif b==7: pass
            else: s.cell(s.col,FONT[b]); s.adv()

MSG=bytes.fromhex('96b38cf882c8926c82aa8e7792e882b382ea82c482a282dc82b7')+b'.'
# Standard error is a file in the cases, so the loader counts no lines there.
def case(name,args,inputs,console=None,files=None,stderr=None,status=None):
    d=os.path.join(root,name); os.makedirs(d+'/input',exist_ok=True); os.makedirs(d+'/expected',exist_ok=True)
    open(d+'/args','w').write('\n'.join(args)+'\n')
    for fn,data in inputs.items(): open(d+'/input/'+fn,'wb').write(data)
    if console is not None: open(d+'/expected/console','wb').write(console)
    if stderr is not None: open(d+'/expected/stderr','wb').write(stderr)
    if status is not None: open(d+'/expected/status','w').write('%d\n'%status)
    for fn,data in (files or {}).items():
        os.makedirs(d+'/expected/files',exist_ok=True); open(d+'/expected/files/'+fn,'wb').write(data)

THANKS=b'\r\nthankyou\r\n'
# 1. pixels, lines and boxes, with the pen on and off
script=b"""pset 639,199
pset 0,0
line 0,0,10,3
line 20,10,17,0
line 30,20,40,20
box 30,5,40,8
box 50,8,45,5
box 60,10,60,20
line 100,100,300,100
line 150,100,250,100,off
pset 638,199
pset 639,199,off
line 5,5,5,5
box 7,7,7,7
"""
s=blank()
s[199][639]=1; s[0][0]=1
line(s,0,0,10,3); line(s,20,10,17,0); line(s,30,20,40,20)
box(s,30,5,40,8); box(s,50,8,45,5); box(s,60,10,60,20)
line(s,100,100,300,100); line(s,150,100,250,100,0)
s[199][638]=1; s[199][639]=0
case('drawing_with_the_pen',['--screenshot=screen.pbm','t.kem'],{'t.kem':script},console=THANKS,files={'screen.pbm':pbm(s)})

# 2. a coordinate off the screen: message on the console and the screen; nothing after it
script=b"pset 5,5\npset 640,0\npset 6,6\n"
s=blank(); s[5][5]=1
t=Tty(s); out=b"\r\nt.kem 2:"+MSG+b"\r\n"; t.write(out)
# The fault is also told on standard error, and the run ends with status 4.
case('off_screen_coordinate',['--screenshot=screen.pbm','t.kem'],{'t.kem':script},console=out+THANKS,files={'screen.pbm':pbm(s)},
     stderr=b"kemu: t.kem:2: pset: 640 is outside 0..639\n",status=4)

# 3. text: wrap at column 80, scroll at the bottom, debug output at the cursor
script=b'text 78,0,"wrap"\ntext 0,24,"last"\ndebug a\ntext 10,10,"Hello"\ntext ,,"World"\n'
s=blank(); t=Tty(s)
t.col,t.row=78,0; t.write(b'wrap')
t.col,t.row=0,24; t.write(b'last')
t.write(b'a=0\r\n')
t.col,t.row=10,10; t.write(b'Hello')
t.col,t.row=15,10; t.write(b'World')
case('text_wraps_and_scrolls',['--screenshot=screen.pbm','t.kem'],{'t.kem':script},console=b'wraplasta=0\r\nHelloWorld'+THANKS,files={'screen.pbm':pbm(s)})

# 4. the screen outlives a run: the second script sees the first one's picture
a=b"box 0,0,639,199\n"
b=b"cls 2\npset 320,100\n"
s1=blank(); box(s1,0,0,639,199)
s2=[row[:] for row in s1]; s2[100][320]=1
c=b"box 0,0,639,199\ncls\npset 1,1\n"
s3=blank(); s3[1][1]=1
case('screen_outlives_a_run',['--screenshot=run%d.pbm','a.kem','b.kem','c.kem'],{'a.kem':a,'b.kem':b,'c.kem':c},console=THANKS,
     files={'run1.pbm':pbm(s1),'run2.pbm':pbm(s2),'run3.pbm':pbm(s3)})

# 5. unknown screenshot extension: a host-option error, nothing runs
case('unknown_screenshot_extension',['--screenshot=shot.gif','t.kem'],{'t.kem':b"pset 1,1\n"},
     stderr=b"kemu: --screenshot takes a file name ending in .pbm, .png or .pcx, not 'shot.gif' (see kemu --help)\n",status=2)

# 6. a screenshot that cannot be written: said once, the scripts run on, status 3
case('unwritable_screenshot',['--screenshot=missing/shot.pbm','t.kem','t.kem'],{'t.kem':b"debug a\n"},
     console=b"a=0\r\na=0\r\n"+THANKS,stderr=b"kemu: cannot write 'missing/shot.pbm': No such file or directory\n",status=3)

# 7. Japanese text on the screen: two cells a character, the last pair at column 78
script=b'text 0,0,"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd"\ntext 78,1,"\x8a\xbf"\n'
s=blank(); t=Tty(s); t.write(b'\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd'); t.col,t.row=78,1; t.write(b'\x8a\xbf')
case('japanese_text',['--screenshot=screen.pbm','t.kem'],{'t.kem':script},
     console=b'\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x8a\xbf'+THANKS,files={'screen.pbm':pbm(s)})

# 8. a PCX screenshot: a ZSoft header and the rows run-length coded, read back by netpbm
def pcx(s):
    import struct
    h=bytearray(128)
    h[0]=0x0A; h[1]=5; h[2]=1; h[3]=1
    struct.pack_into('<HHHHHH',h,4,0,0,639,199,640,200)
    h[16:19]=b'\xff\xff\xff'
    h[65]=1; struct.pack_into('<HH',h,66,80,1)
    data=bytearray()
    raw=pbm(s)[len(b"P4\n640 200\n"):]
    for r in range(200):
        row=raw[r*80:(r+1)*80]; i=0
        while i<80:
            n=1
            while i+n<80 and n<63 and row[i+n]==row[i]: n+=1
            if n>1 or row[i]>=0xC0: data.append(0xC0|n)
            data.append(row[i]); i+=n
    return bytes(h)+bytes(data)
script=b"box 0,0,639,199\nline 0,0,639,199\nbox 300,90,339,109,on\npset 1,1\n"
s=blank(); box(s,0,0,639,199); line(s,0,0,639,199); box(s,300,90,339,109); s[1][1]=1
case('pcx_screenshot',['--screenshot=screen.pcx','t.kem'],{'t.kem':script},console=THANKS,files={'screen.pcx':pcx(s)})
