# Builds the e2e cases under tests/e2e/slides: pictures drawn here as PBM and turned into
# PCX files by netpbm's ppmtopcx, and each expected screenshot from a model of the screen
# written apart from kemu (netpbm writes black as colour 0, so a black pixel is a clear bit).
# The console and stderr files then come from KEMU_E2E_UPDATE=1, each checked by hand.
#   python3 tests/support/make_slide_cases.py
import os, subprocess, shutil, tempfile
ROOT=os.path.join(os.path.dirname(os.path.abspath(__file__)),'..','e2e','slides')

def bits(w, h, f):
    return [[1 if f(x, y) else 0 for x in range(w)] for y in range(h)]

def pbm_bytes(pix):
    h=len(pix); w=len(pix[0]); rb=(w+7)//8
    out=bytearray(b'P4\n%d %d\n'%(w,h))
    for row in pix:
        r=bytearray(rb)
        for x,v in enumerate(row):
            if v: r[x//8]|=0x80>>(x%8)
        out+=r
    return bytes(out)

def pcx_of(pix, path):
    tmp=path+'.pbm'
    open(tmp,'wb').write(pbm_bytes(pix))
    with open(path,'wb') as f:
        subprocess.run(['ppmtopcx',tmp],stdout=f,stderr=subprocess.DEVNULL,check=True)
    os.remove(tmp)

def pcx_rows(path):
    # The rows the file holds, Ymin to Ymax, padding included, run-length decoded.
    d=open(path,'rb').read(); bpl=d[0x42]|d[0x43]<<8; h=(d[10]|d[11]<<8)-(d[6]|d[7]<<8)+1
    data=d[128:]; out=[]; i=0
    while len(out)<bpl*h and i<len(data):
        v=data[i]; i+=1
        if v&0xC0==0xC0: n=v&0x3F; v=data[i]; i+=1
        else: n=1
        out+= [v]*n
    return [out[r*bpl:(r+1)*bpl] for r in range(h)]

class Screen:
    def __init__(self): self.b=[[0]*80 for _ in range(200)]
    def put(self, rows, col, row, op):
        for r,data in enumerate(rows):
            y=row+r
            if not 0<=y<200: continue
            for c,v in enumerate(data):
                x=col+c
                if 0<=x<80: self.b[y][x]=op(self.b[y][x],v)&0xFF
    def pbm(self):
        return b'P4\n640 200\n'+bytes(v for row in self.b for v in row)

PSET=lambda d,s:s; XOR=lambda d,s:d^s; OR=lambda d,s:d|s; AND=lambda d,s:d&s

def case(name, args, script, files, screen=None, keys=None):
    d=os.path.join(ROOT,name); shutil.rmtree(d,ignore_errors=True)
    os.makedirs(d+'/input'); 
    lines=[]
    if keys: lines.append('--keys='+keys)
    lines+=args+['t.kem']
    open(d+'/args','w').write('\n'.join(lines)+'\n')
    open(d+'/input/t.kem','w').write(script)
    for fname,maker in files.items():
        p=os.path.join(d,'input',fname); os.makedirs(os.path.dirname(p),exist_ok=True); maker(p)
    if screen is not None:
        os.makedirs(d+'/expected/files'); open(d+'/expected/files/screen.pbm','wb').write(screen.pbm())
    return d

checker=bits(640,200,lambda x,y:(x//40+y//25)%2==0)
stripes=bits(640,200,lambda x,y:(y//10)%2==0)
columns=bits(640,200,lambda x,y:(x//16)%3==0)
diagonal=bits(640,200,lambda x,y:((x+y)//20)%2==0)
small=bits(13,7,lambda x,y:(x+y)%3==0)   # odd width: 2 bytes a row, padded

tmpd=tempfile.mkdtemp()
def made(pix,name):
    p=os.path.join(tmpd,name); pcx_of(pix,p); return p
P={n:made(p,n+'.pcx') for n,p in [('checker',checker),('stripes',stripes),('columns',columns),('diagonal',diagonal),('small',small)]}
rows={n:pcx_rows(p) for n,p in P.items()}
cp=lambda n:(lambda dst:shutil.copy(P[n],dst))

# 1. A full-screen picture written by netpbm.
s=Screen(); s.put(rows['checker'],0,0,PSET)
case('full_screen_picture_by_netpbm',['--screenshot=screen.pbm'],'print checker.pcx\n',{'checker.pcx':cp('checker')},s)

# 2. The slide show of the overview, stopped by Ctrl-Break while the third picture shows.
s=Screen(); s.put(rows['columns'],0,0,PSET)
case('slide_show_of_a_folder_until_ctrl_break',['--screenshot=screen.pbm'],
     'file$=*.pcx\nwait 3000,on\n:top\nprint file$\ngoto top\n',
     {'b_stripes.pcx':cp('stripes'),'a_checker.pcx':cp('checker'),'c_columns.pcx':cp('columns')},s,keys='@8000 ctrl-break')

# 3. Put modes and origins, clipped at the edges.
s=Screen(); s.put(rows['checker'],0,0,PSET)
s.put(rows['small'],10,51,XOR); s.put(rows['small'],79,196,OR); s.put(rows['small'],-1,0,AND)
case('put_modes_at_origins_clipped_at_the_edges',['--screenshot=screen.pbm'],
     'print checker.pcx\nlocate 10,51\nputmode xor\nprint small.pcx\nlocate 79,196\nputmode or\nprint small.pcx\nlocate -1,0\nputmode and\nprint small.pcx\n',
     {'checker.pcx':cp('checker'),'small.pcx':cp('small')},s)

# 4. Pieces of a pattern sheet.
s=Screen()
sheet=rows['diagonal']
def piece(x1,y1,x2,y2): return [r[x1:x2+1] for r in sheet[y1:y2+1]]
s.put(piece(0,0,9,49),5,100,PSET); s.put(piece(5,20,10,50),60,1,PSET); s.put(piece(0,0,79,199),75,190,XOR)
case('pattern_pieces_of_a_sheet',['--screenshot=screen.pbm'],
     'gmem$=sheet.pcx\nlocate 5,100\npattern 0,0,9,49\nlocate 60,1\npattern 10,50,5,20\nlocate 75,190\nputmode xor\npattern 0,0,79,199\n',
     {'sheet.pcx':cp('diagonal')},s)

# 5. File-list entries by number, from two patterns and a subfolder.
s=Screen(); s.put(rows['checker'],0,0,PSET)
case('file_list_entries_by_number',['--screenshot=screen.pbm'],
     'file$=*.pcx+pics\\*.pcx\nn=fcnt\ndebug n\nprint file$(2)\nprint file$(3)\nprint file$(-1)\nprint file$(1)\n',
     {'z.pcx':cp('checker'),'a.pcx':cp('columns'),'pics/m.pcx':cp('stripes'),'pics/b.pcx':cp('diagonal')},s)

# 6. Names that match nothing and files that cannot be loaded.
s=Screen(); s.put(rows['checker'],0,0,PSET)
def short(p): open(p,'wb').write(open(P['checker'],'rb').read()[:128])
def empty(p): open(p,'wb').write(b'')
case('missing_and_unloadable_files',['--screenshot=screen.pbm'],
     'print none.pcx\nprint short.pcx\nprint empty.pcx\nprint "checker.pcx"\nfile$=*.pcx\nprint file$\nprint file$(3)\n',
     {'checker.pcx':cp('checker'),'short.pcx':short,'empty.pcx':empty},s,keys='@1000 "a" @2000 "b"')

# 7. The key pause passes over function keys; Ctrl-C ends the showing.
s=Screen(); s.put(rows['stripes'],0,0,PSET)
case('key_pause_over_function_keys_and_ctrl_c',['--screenshot=screen.pbm'],
     'wait key\nprint *.pcx\nwait off\n',
     {'a.pcx':cp('checker'),'b.pcx':cp('stripes'),'c.pcx':cp('columns')},s,keys='@1000 f1 @1500 "x" @2000 f2 @2500 ctrl-c')
# 8. Keys cut the automatic pauses short: the third picture shows when the break comes.
s=Screen(); s.put(rows['columns'],0,0,PSET)
case('automatic_pause_cut_short_by_keys',['--screenshot=screen.pbm'],
     'wait 5000,on\nprint *.pcx\nwait off\n',
     {'a.pcx':cp('checker'),'b.pcx':cp('stripes'),'c.pcx':cp('columns')},s,keys='@1000 "x" @1500 f1 @3000 ctrl-break')

# 9. The other put modes: not builds on work_buffer (a pixel drawn on the screen since
#    vanishes), preset, nand and nor on the screen's picture (the pixel stays).
NOT=lambda d,s:~s; NAND=lambda d,s:~(d&s); NOR=lambda d,s:~(d|s)
screen=Screen(); screen.put(rows['checker'],0,0,PSET); work=Screen(); work.put(rows['checker'],0,0,PSET)
def plot_corner(): screen.b[199][79] |= 0x01
def show(mode, col, row, reads_screen):
    if reads_screen: work.b=[r[:] for r in screen.b]
    work.put(rows['small'],col,row,mode); screen.b=[r[:] for r in work.b]
plot_corner(); show(NOT,0,0,False); plot_corner(); show(NOT,20,20,True)
show(NAND,40,40,True); show(NOR,60,60,True)
case('not_preset_nand_and_nor',['--screenshot=screen.pbm'],
     'print checker.pcx\npset 639,199\nputmode not\nprint small.pcx\npset 639,199\nputmode preset\nlocate 20,20\nprint small.pcx\nputmode nand\nlocate 40,40\nprint small.pcx\nputmode nor\nlocate 60,60\nprint small.pcx\n',
     {'checker.pcx':cp('checker'),'small.pcx':cp('small')},screen)

shutil.rmtree(tmpd)
